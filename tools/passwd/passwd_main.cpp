// Provisional: replaced by the password tool.
int main() { return 2; }
