#pragma once
// An engine that reaches up into the window.
#include "app/Window.h"
