#version 120
varying vec3 c;
void main()
{
    gl_FragColor = vec4(c, 1.0);
}
