// The eye a vertex of a stereo pass is drawn for, STEREO_EYE: 0 left, 1 right.
// Multiview passes give it as the view index. The layered variant (LUMORA_LAYERED_STEREO) draws
// into both layers of an ordinary pass: every draw runs twice its instances, the even ones for the
// left eye and the odd ones for the right, and the vertex stage sends each primitive to its eye's
// layer and hands the eye on to the fragment stage. There gl_InstanceIndex counts from 0 in every
// draw, whatever its first instance: gl_InstanceIndex / 2 is an instance's place in its draw.
// Per-instance vertex inputs are fetched for the instance itself in both eyes. Every stereo vertex
// shader calls emitStereoEye() once.
#ifdef LUMORA_LAYERED_STEREO
#extension GL_ARB_shader_viewport_layer_array : require

layout(location = 15) flat out int stereoEye;

#define STEREO_EYE (gl_InstanceIndex & 1)

void emitStereoEye()
{
    gl_Layer = STEREO_EYE;
    stereoEye = STEREO_EYE;
}
#else
#extension GL_EXT_multiview : require

#define STEREO_EYE gl_ViewIndex

void emitStereoEye()
{
}
#endif
