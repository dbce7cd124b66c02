#version 120
uniform vec4 col;
void main()
{
    gl_FragColor = col;
}
