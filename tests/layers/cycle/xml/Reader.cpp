#include "xml/Reader.h"
#include "Tree.h"
