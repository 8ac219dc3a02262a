5
3897551050
2026
 
12
 
12
 at 
19
 
6
 
49
 
6


1
1
2
first
./empty/first.txt
:
TText
2
note

donotcompile
true
1
second
./empty/second.txt
:
TText
1
donotcompile
true
1
