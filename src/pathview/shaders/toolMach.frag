#version 120
uniform vec3 toolLengthColor;
void main()
{
    gl_FragColor = vec4(toolLengthColor, 1.0);
}
