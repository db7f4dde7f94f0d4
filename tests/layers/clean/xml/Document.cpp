#include "xml/Document.h"
#include "xml/Parser.h"
