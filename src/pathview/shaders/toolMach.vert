#version 120
attribute vec3 vertexPosition;
uniform mat4 MVP;
void main()
{
    gl_Position = MVP * vec4(vertexPosition, 1.0);
}
