#version 120
attribute vec3 color;
attribute vec2 pos;
uniform mat4 MVP;
varying vec3 c;
void main()
{
    gl_Position = MVP * vec4(pos, 0.0, 1.0);
    c = color;
}
