#include <xml/XmlDocument.h>
#include <vector>
