// Batch runner library.
