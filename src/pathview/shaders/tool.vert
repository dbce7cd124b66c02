#version 120
attribute vec3 vertexPosition;
uniform vec3 toolPos;
uniform mat4 MVP;
uniform mat4 tangentialAxisMatrix;
uniform float distCoef;
varying vec3 modelPos;
void main()
{
    modelPos = vertexPosition;
    gl_Position = MVP * (tangentialAxisMatrix * vec4(vertexPosition * distCoef, 1.0) + vec4(toolPos, 0.0));
}
