// The eye a fragment of a stereo pass belongs to, STEREO_EYE: 0 left, 1 right (see
// stereo_vertex.glsl).
#ifdef LUMORA_LAYERED_STEREO
layout(location = 15) flat in int stereoEye;

#define STEREO_EYE stereoEye
#else
#extension GL_EXT_multiview : require

#define STEREO_EYE gl_ViewIndex
#endif
