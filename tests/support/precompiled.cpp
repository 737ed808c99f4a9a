// Owns the precompiled headers the test programs share (tests/CMakeLists.txt); nothing of its own.
