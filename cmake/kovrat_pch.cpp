// Compiles the tree's shared precompiled header (see cmake/KovratTargets.cmake); holds no code.
