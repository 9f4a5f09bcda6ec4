struct Output {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

Output main(float3 position : POSITION, float2 uv : TEXCOORD0)
{
    Output o;
    o.position = float4(position, 1.0);
    o.uv = uv;
    return o;
}
