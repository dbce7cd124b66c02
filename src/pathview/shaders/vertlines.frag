#version 120
uniform float alpha;
varying float value;
void main()
{
    if (abs(value) < 1e-6)
        gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
    else
        gl_FragColor = vec4(0.5, 0.5, 0.5, alpha);
}
