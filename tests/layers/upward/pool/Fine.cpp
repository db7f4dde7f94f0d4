#include "xml/XmlDocument.h"
#include "file/AtomicFile.h"
