#version 120
attribute vec2 vertexPosition;
uniform mat4 MVP;
varying float value;
void main()
{
    vec4 p = MVP * vec4(vertexPosition.x, 0.0, 0.0, 1.0);
    gl_Position = vec4(p.x, vertexPosition.y, p.z, 1.0);
    value = vertexPosition.x;
}
