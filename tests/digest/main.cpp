// Prints the digests of every engine; tests/compare-builds runs it on two builds and compares.

#include "digest/digest.h"

int main() {
  praxon::digest::spatial();
  praxon::digest::multiFrame();
  praxon::digest::flashEyes();
  praxon::digest::ageGender();
  return 0;
}
