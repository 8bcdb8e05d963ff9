// A terminal command that would load Qt.
#include <QString>
