// Compiles the precompiled header of its target; the code lives elsewhere.
