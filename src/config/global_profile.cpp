#include "config/global_profile.h"

std::string server_listing;
std::string item_ident;
char item_mode = '1';

void read_global_profile(std::string_view) {}
