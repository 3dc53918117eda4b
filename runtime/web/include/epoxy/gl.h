// The web build's GL: OpenGL ES 3.0 as WebGL 2 offers it, under the header
// name the renderer includes on the desktop (libepoxy there).
#pragma once
#include <GLES3/gl3.h>
