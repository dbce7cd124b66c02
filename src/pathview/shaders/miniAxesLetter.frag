#version 120
uniform vec3 axesLettersColor;
void main()
{
    gl_FragColor = vec4(axesLettersColor, 1.0);
}
