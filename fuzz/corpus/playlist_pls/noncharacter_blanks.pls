[playlist]
File1=￾ ￿  //
NumberOfEntries=1
