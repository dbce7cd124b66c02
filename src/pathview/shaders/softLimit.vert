#version 120
attribute vec3 vertexPosition;
uniform mat4 MVP;
uniform vec3 softLimitMin;
uniform vec3 softLimitMax;
void main()
{
    vec3 p = vertexPosition * (softLimitMax - softLimitMin) + softLimitMin;
    gl_Position = MVP * vec4(p, 1.0);
}
