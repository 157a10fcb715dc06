// The scene layer's GL part in one include: programs and their cache, the matrix stack, textures and
// render targets, drawing primitives, the director's screen geometry and the resource files.
#pragma once

#include "platform/scene/CCDirector.h"
#include "platform/scene/CCDrawingPrimitives.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCGLProgram.h"
#include "platform/scene/CCRenderTexture.h"
#include "platform/scene/CCShaderCache.h"
#include "platform/scene/CCTexture2D.h"
#include "platform/scene/ccTypes.h"
#include "platform/scene/kazmath.h"
