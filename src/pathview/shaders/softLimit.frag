#version 120
uniform vec3 softLimitColor;
uniform float slTransp;
void main()
{
    gl_FragColor = vec4(softLimitColor, slTransp);
}
