#version 120
attribute vec2 vertexPosition;
uniform mat4 MVP;
varying float value;
void main()
{
    vec4 p = MVP * vec4(0.0, vertexPosition.y, 0.0, 1.0);
    gl_Position = vec4(vertexPosition.x, p.y, p.z, 1.0);
    value = vertexPosition.y;
}
