// Keeps a subsystem library linkable while its folder is still empty.
