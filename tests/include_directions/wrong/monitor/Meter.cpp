// An engine that talks to the sound server itself.
#include <pulse/simple.h>
