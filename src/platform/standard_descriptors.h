// The standard descriptors 0, 1 and 2 at the start of the process: one that
// is closed is taken by a descriptor of the null device, so that no file or
// socket the run opens later gets its number, and nothing meant for standard
// output ever reaches a connection.
#ifndef VELOTRIX_PLATFORM_STANDARD_DESCRIPTORS_H_
#define VELOTRIX_PLATFORM_STANDARD_DESCRIPTORS_H_

namespace velotrix {

// Opens each closed standard descriptor on the null device, in the
// direction it is not used in: standard input for writing, standard output
// and standard error for reading. A read or write through it then fails as
// it would on the closed descriptor, so a standard output closed at start
// still ends the run with exit status 2. Call it first in main, before
// anything is opened.
void take_closed_standard_descriptors();

}  // namespace velotrix

#endif  // VELOTRIX_PLATFORM_STANDARD_DESCRIPTORS_H_
