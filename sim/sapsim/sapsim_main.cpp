// Provisional: replaced by the simulated SAP server.
int main() { return 2; }
