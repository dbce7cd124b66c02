#version 120
attribute vec4 a_position;
attribute vec2 a_texcoord;
uniform mat4 mvp_matrix;
uniform vec3 WO;
varying vec2 v_texcoord;
void main()
{
    gl_Position = mvp_matrix * (a_position + vec4(WO, 0.0));
    v_texcoord = a_texcoord;
}
