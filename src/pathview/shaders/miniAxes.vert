#version 120
attribute vec3 vertexPosition;
uniform mat4 MVP;
uniform vec2 screenPos;
varying vec3 pos;
void main()
{
    pos = vertexPosition;
    gl_Position = MVP * vec4(vertexPosition, 1.0) + vec4(screenPos, 0.0, 0.0);
}
