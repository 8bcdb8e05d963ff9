#pragma once
// A window header: what the engines must not see.
