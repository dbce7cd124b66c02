#version 120
attribute vec3 vertexPosition;
uniform vec3 p;
uniform vec2 screenPos;
uniform float axisSize;
void main()
{
    gl_Position = vec4(vertexPosition, 1.0) + vec4(screenPos, 0.0, 0.0) + 1.1 * axisSize * vec4(p, 0.0);
}
