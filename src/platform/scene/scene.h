// The scene layer's GL part in one include: programs and their cache, the matrix stack, textures and
// render targets, drawing primitives, the director's screen geometry and the resource files.
#pragma once

#include "CCDirector.h"
#include "CCDrawingPrimitives.h"
#include "CCFileUtils.h"
#include "CCGLProgram.h"
#include "CCRenderTexture.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "ccTypes.h"
#include "kazmath.h"
