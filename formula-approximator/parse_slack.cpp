#include "parse_slack.h"

ParseSlack::ParseSlack() = default;
ParseSlack::~ParseSlack() = default;
