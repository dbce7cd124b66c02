#version 120
attribute vec2 vel;
attribute vec4 col;
uniform float maxVel;
uniform int graphSize;
varying vec4 color;
void main()
{
    float gs = graphSize == 0 ? 1.0 : float(graphSize);
    float mv = abs(maxVel) < 1e-6 ? 1e-6 : maxVel;
    gl_Position = vec4(0.7 + (0.2 / gs) * vel.x, min(-0.9 + (0.2 / mv) * vel.y, -0.7), 0.0, 1.0);
    color = col;
}
