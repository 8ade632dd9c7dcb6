#pragma once

namespace kovrat {

// Hands the heap's free pages back to the system. Memory freed in bulk (a stadium's meshes and images, and
// under a software GL driver a context's textures, framebuffers and programs) otherwise stays in the
// allocator's free lists, still counted as the process's until something reuses it. Meant for the moments
// after such a release, not for every frame: it walks the allocator's free lists.
void give_back_freed_memory();

}  // namespace kovrat
