#version 120
attribute vec2 vertexPosition;
uniform mat4 MVP;
void main()
{
    gl_Position = MVP * vec4(vertexPosition, 0.0, 1.0);
}
