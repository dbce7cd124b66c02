#version 120
uniform vec2 minMax;
varying float zPos;
void main()
{
    float span = minMax.y - minMax.x;
    if (abs(span) < 1e-6)
        span = 1e-6;
    float p = min((zPos - minMax.x) * 1791.0 / span, 1791.0);
    vec3 c;
    if (p < 256.0)
        c = vec3(p, 0.0, p);
    else if (p < 512.0)
        c = vec3(512.0 - p, 0.0, p);
    else if (p < 768.0)
        c = vec3(0.0, p - 512.0, 255.0);
    else if (p < 1024.0)
        c = vec3(0.0, 255.0, 1024.0 - p);
    else if (p < 1280.0)
        c = vec3(p - 1024.0, 255.0, 0.0);
    else if (p < 1536.0)
        c = vec3(255.0, 255.0 - (p - 1280.0), 0.0);
    else
        c = vec3(255.0, p - 1536.0, p - 1536.0);
    gl_FragColor = vec4(clamp(c, 0.0, 255.0) / 256.0, 1.0);
}
