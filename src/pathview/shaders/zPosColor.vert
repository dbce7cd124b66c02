#version 120
attribute vec3 vertexPosition;
uniform mat4 MVP;
varying float zPos;
void main()
{
    gl_Position = MVP * vec4(vertexPosition, 1.0);
    zPos = vertexPosition.z;
}
