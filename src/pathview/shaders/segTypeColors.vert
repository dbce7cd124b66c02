#version 120
attribute vec3 color;
attribute vec2 pos;
uniform mat4 MVP;
varying vec3 c;
void main()
{
    vec4 p = MVP * vec4(pos.x, 0.0, 0.0, 1.0);
    gl_Position = vec4(p.x, pos.y > 0.0 ? 1.0 : 0.95, p.z, 1.0);
    c = color;
}
