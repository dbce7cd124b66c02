#version 120
uniform vec2 minMax;
varying float zPos;
void main()
{
    float span = minMax.y - minMax.x;
    if (abs(span) < 1e-6)
        span = 1e-6;
    float g;
    if (zPos < minMax.x)
        g = 0.0;
    else if (zPos > minMax.y)
        g = 1.0;
    else
        g = (zPos - minMax.x) / span;
    gl_FragColor = vec4(g, g, g, 1.0);
}
