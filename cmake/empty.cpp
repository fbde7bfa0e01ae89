// The shared library is made of its components' archives; this file only gives it a source.
