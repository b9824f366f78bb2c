#include "model/CQXDoc.h"

CQXDoc::CQXDoc() = default;
CQXDoc::~CQXDoc() = default;
