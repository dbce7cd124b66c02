#version 120
attribute vec3 a_position;
attribute vec2 a_texcoord;
attribute float aling;
uniform mat4 MVP;
varying vec2 uv;
varying float anchor;
void main()
{
    gl_Position = MVP * vec4(a_position, 1.0);
    uv = a_texcoord;
    anchor = aling;
}
