#version 120
attribute vec3 vertexPosition;
uniform mat4 MVP;
uniform float linesSize;
uniform vec3 WO;
varying vec3 pos;
void main()
{
    pos = vertexPosition * linesSize;
    gl_Position = MVP * (vec4(pos, 1.0) + vec4(WO, 0.0));
}
